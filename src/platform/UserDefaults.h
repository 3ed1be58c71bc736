#pragma once

#include "platform/PlistValue.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// The user's preferences as a typed property-list file. Thread-safe: reads return copies, writes change the
// values in memory, and Synchronize() writes the whole file atomically.
class UserDefaults
{
public:
    explicit UserDefaults(QString filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // $XDG_CONFIG_HOME/Tavrenk/com.morsquel.Tavrenk.plist, resolved at first use.
    static UserDefaults &Standard();
    // Forgets the standard object so the next use resolves the path again (tests only, no other thread may
    // hold it).
    static void ResetStandardForTesting();

    QString FilePath() const { return m_filePath; }

    std::optional<PlistValue> ObjectForKey(const QString &key) const;
    // Typed readers convert another stored type the way the platform's preferences do (see the .cpp).
    bool BoolForKey(const QString &key) const;
    int64_t IntegerForKey(const QString &key) const;
    float FloatForKey(const QString &key) const;
    std::optional<QString> StringForKey(const QString &key) const;

    void SetBool(const QString &key, bool value);
    void SetInteger(const QString &key, int64_t value);
    void SetFloat(const QString &key, float value);
    void SetString(const QString &key, const QString &value);
    void SetValue(const QString &key, const PlistValue &value);
    void Remove(const QString &key);

    // Why a Synchronize() failed.
    struct SynchronizeFailure
    {
        QString Reason;
        // The folder the failure was about, shown apart from the reason so a long path is never broken (the
        // reason then speaks of "the folder below"); empty when it was about none.
        QString Folder;
    };

    // Writes the file when anything changed since the last write. False when the write failed, or when the file
    // would be larger than its reader takes (FileReader::PreferencesCap): the old file then stays as it was, and
    // `failure`, when given, says why. The reason is handed back by the call that failed, as another thread's
    // Synchronize() may run right after it.
    bool Synchronize(SynchronizeFailure *failure = nullptr);

    PlistValue::Dict PersistentDomain() const;

    // Typed conversions of one stored value, shared with the settings backup.
    static bool ToBool(const PlistValue &value);
    static int64_t ToInteger(const PlistValue &value);
    static float ToFloat(const PlistValue &value);
    static std::optional<QString> ToString(const PlistValue &value);

private:
    void EnsureLoadedLocked() const;

    const QString m_filePath;

    mutable std::mutex m_valueMutex;
    mutable bool m_loaded = false;
    mutable bool m_moveAsideBeforeWrite = false;
    mutable PlistValue::Dict m_values;
    uint64_t m_generation = 0;

    std::mutex m_writeMutex;
    uint64_t m_writtenGeneration = 0;
};
