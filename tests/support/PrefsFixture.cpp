/*
 * SetUp counts PanelData and ThemeService change signals and fills the seams with stubs that
 * record dialogs, accessibility requests and login-item changes. Build takes those seams,
 * overrides trust, then makes and shows the controller. It resets the panel and theme counters so
 * that building is not counted. The version helpers compare each kind's version in the order of
 * AllPanelSectionKinds.
 */
#include "PrefsFixture.h"

#include "Services/PanelData.h"
#include "Services/ThemeService.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Widgets/PreviewPopup.h"

#include <QAbstractButton>
#include <QDialog>
#include <QTest>

void PrefsFixture::SetUp()
{
    // The lambdas run in receiver's context, and Qt drops the connections once receiver is
    // destroyed.
    QObject::connect(&PanelData::Shared(), &PanelData::Changed, &receiver, [this] { ++panelChanges; });
    QObject::connect(&ThemeService::Shared(), &ThemeService::Changed, &receiver, [this] { ++themeChanges; });
    seams.IsTrusted = [] { return true; };
    seams.OpenAccessibilitySettings = [this] { ++accessibilityOpened; };
    seams.LoginItemEnabled = [this] { return loginEnabled; };
    // With loginFails set, loginEnabled keeps its value and the call answers false.
    seams.SetLoginItemEnabled = [this](bool on) {
        if (loginFails)
            return false;
        loginEnabled = on;
        return true;
    };
    seams.ShowDialog = [this](QDialog *dialog) { shownDialog = dialog; };
    seams.OpenUrl = [](const QUrl &) {};
}

void PrefsFixture::TearDown()
{
    // The controller goes first; flushing deferred deletes then removes the widgets it queued
    // before the next test.
    prefs.reset();
    // Rows of a rebuild go by deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

PreferencesWindowController &PrefsFixture::Build(bool trusted)
{
    PreferencesSeams built = seams;
    // Only IsTrusted differs from seams, and seams itself keeps the stub SetUp gave it.
    built.IsTrusted = [trusted] { return trusted; };
    prefs = std::make_unique<PreferencesWindowController>(built);
    prefs->TriggersChanged = [this] { ++triggerRestarts; };
    prefs->Window()->show();
    // Reset after show, so signals raised while building and showing are not counted;
    // triggerRestarts is not reset.
    panelChanges = 0;
    themeChanges = 0;
    return *prefs;
}

QWidget *PrefsFixture::Window() const { return prefs->Window(); }

void PrefsFixture::Choose(QComboBox *popup, int index)
{
    // An ASSERT here leaves only this helper; the calling test goes on.
    ASSERT_GE(index, 0);
    ASSERT_LT(index, popup->count());
    popup->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which is the signal of a user's choice, so it
    // is emitted by hand.
    Q_EMIT popup->activated(index);
}

void PrefsFixture::Choose(QComboBox *popup, const QString &title)
{
    const int index = popup->findText(title, Qt::MatchExactly);
    ASSERT_GE(index, 0) << title.toStdString();
    Choose(popup, index);
}

void PrefsFixture::Click(QAbstractButton *button)
{
    ASSERT_NE(button, nullptr);
    QPoint at = button->rect().center();
    // A check box counts clicks on its box and its text only.
    if (qobject_cast<QAbstractButton *>(button) && button->inherits("QCheckBox"))
        at = QPoint(8, button->height() / 2);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

PrefsFixture::Versions PrefsFixture::CurrentVersions()
{
    Versions versions {};
    // Entry i is the version of AllPanelSectionKinds[i].
    for (size_t i = 0; i < versions.size(); ++i)
        versions[i] = PanelData::VersionOf(AllPanelSectionKinds[i]);
    return versions;
}

bool PrefsFixture::AllMoved(const Versions &before)
{
    const Versions now = CurrentVersions();
    for (size_t i = 0; i < now.size(); ++i) {
        // A single unchanged kind makes the answer false.
        if (now[i] == before[i])
            return false;
    }
    return true;
}

bool PrefsFixture::NoneMoved(const Versions &before) { return CurrentVersions() == before; }

bool PrefsFixture::OnlyMoved(const Versions &before, PanelSectionKind kind)
{
    const Versions now = CurrentVersions();
    for (size_t i = 0; i < now.size(); ++i) {
        // Each kind must have moved exactly when it is `kind`: a change elsewhere, or none in
        // `kind`, gives false.
        if ((now[i] != before[i]) != (AllPanelSectionKinds[i] == kind))
            return false;
    }
    return true;
}
