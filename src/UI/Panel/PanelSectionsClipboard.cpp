/*
 * Turns the clipboard history into panel rows. ClipboardItems makes one row per history entry and
 * chooses the file, image or text builder by the entry's Kind. Each row's activation, inline
 * actions and context menu are lambdas that capture copies of the entry's text or paths, or the
 * shared entry itself, so they act on what the row was built from. Pasting copies to the clipboard
 * first and then synthesizes the paste keystroke. Copy moves the entry to the top of the history,
 * and Delete Entry removes it from ClipboardHistoryService.
 */
#include "UI/Panel/PanelSections.h"

#include "Services/ClipboardEntry.h"
#include "Services/ClipboardHistoryService.h"
#include "Services/ClipboardTransforms.h"
#include "Services/PasteService.h"
#include "platform/FileReader.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace {

const QString Ellipsis = QStringLiteral("…");

// The first `length` UTF-16 units, one fewer when the cut would split a surrogate pair.
QString LeftWhole(const QString &text, qsizetype length)
{
    // Text that already fits comes back unchanged. Example: "ab😀" is four units (a, b, high, low);
    // with length 3 the unit at index 2 is a high surrogate, so the cut falls at 2 and gives "ab".
    if (text.size() <= length)
        return text;
    // The length > 0 check keeps at() from being asked for index -1.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

// Only trailing whitespace goes; leading whitespace stays. The argument is taken by value so
// truncate works on the copy.
QString TrimEnd(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

// The separator the locale puts between hours and minutes; ":" when its short format shows none.
QString TimeSeparator()
{
    // Takes the first h or H in the short format, skips the whole run of hour letters, and keeps
    // everything up to the next 'm'. "HH:mm" gives ":", and "h.mm AP" gives ".".
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    qsizetype hour = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (hour < 0)
        return QStringLiteral(":");
    while (hour < format.size() && format.at(hour).toLower() == QLatin1Char('h'))
        ++hour;
    // The search is case-sensitive, so a 'M' in the format is never taken as minutes.
    const qsizetype minute = format.indexOf(QLatin1Char('m'), hour);
    if (minute < 0)
        return QStringLiteral(":");
    QString separator = format.mid(hour, minute - hour);
    // Quotes mark literal text in Qt formats: "HH'h'mm" yields "'h'", which becomes "h".
    separator.remove(QLatin1Char('\''));
    // The separator is empty when hours and minutes touch, as in "HHmm".
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}

// Zero-pads to two digits, so 7 becomes "07"; callers pass hours 0–23 and minutes 0–59.
QString TwoDigits(int64_t value) { return QStringLiteral("%1").arg(static_cast<int>(value), 2, 10, QLatin1Char('0')); }

void PasteText(const QString &text)
{
    // The copy comes first so the synthesized keystroke pastes this text and not what the
    // clipboard held before.
    PasteService::CopyText(text);
    PasteService::SynthesizeCmdV();
}

void PasteFormatted(const std::optional<QString> &formatted)
{
    // An empty optional pastes nothing and leaves the clipboard as it was.
    if (formatted)
        PasteText(*formatted);
}

void OpenWebAddress(const QString &text)
{
    // Only a strictly valid address with a scheme is opened. "example.com" has no scheme, parses
    // as a relative path, and is ignored.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        Workspace::Shared().OpenUrl(url);
}

QString SnippetNameFor(const QString &text)
{
    // Starts from the one-line preview, which may already end in an ellipsis. Trailing spaces are
    // trimmed before the new ellipsis so the name never ends in " …".
    const QString name = PanelSections::Preview(text);
    if (name.size() <= PanelSections::SnippetNameLength)
        return name;
    return TrimEnd(LeftWhole(name, PanelSections::SnippetNameLength)) + Ellipsis;
}

// An entry without FilePaths gives an empty list, which every caller checks for.
QStringList PathsOf(const ClipboardEntry &entry) { return entry.FilePaths.value_or(QStringList()); }

void RemoveEntry(const std::shared_ptr<ClipboardEntry> &entry) { ClipboardHistoryService::Shared().Remove(entry); }

}

PanelItemList PanelSections::ClipboardItems()
{
    const ClipboardEntryList &entries = ClipboardHistoryService::Shared().Entries();
    // An empty history gives a single placeholder row instead of no rows.
    if (entries.empty())
        return Placeholder(QStringLiteral("Clipboard history is empty"));
    PanelItemList items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto &entry : entries)
        items.append(ClipboardItem(entry));
    return items;
}

std::shared_ptr<PanelItem> PanelSections::ClipboardItem(const std::shared_ptr<ClipboardEntry> &entry)
{
    // Any Kind other than "file" or "image", including an unknown one, is shown as text.
    if (entry->Kind == QLatin1String("file"))
        return FileClipboardItem(entry);
    if (entry->Kind == QLatin1String("image"))
        return ImageClipboardItem(entry);
    return TextClipboardItem(entry);
}

QString PanelSections::Preview(const QString &text)
{
    // Trimming comes before the newline replacement, so leading and trailing line breaks add no
    // spaces. CR is dropped, so "a\r\nb" becomes "a b". Runs of inner spaces are kept.
    QString line = text.trimmed();
    line.remove(QLatin1Char('\r'));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line.size() > PreviewLength)
        return LeftWhole(line, PreviewLength) + Ellipsis;
    return line;
}

std::shared_ptr<PanelItem> PanelSections::TextClipboardItem(const std::shared_ptr<ClipboardEntry> &entry)
{
    const QString text = entry->Text;
    const bool json = ClipboardTransforms::LooksLikeJson(text);
    const bool url = ClipboardTransforms::IsUrl(text);
    // XML is tested only when the text is not JSON, so a row never offers both format actions. URL
    // detection is independent of both.
    const bool xml = !json && ClipboardTransforms::LooksLikeXml(text);

    const QString jsonSymbol = QStringLiteral("curlybraces");
    const QString xmlSymbol = QStringLiteral("chevron.left.forwardslash.chevron.right");
    // Each lambda holds its own copy of the text, shared by the inline action and the menu entry
    // that do the same thing.
    auto pasteJson = [text] { PasteFormatted(ClipboardTransforms::PrettyJson(text)); };
    auto pasteXml = [text] { PasteFormatted(ClipboardTransforms::PrettyXml(text)); };
    auto openUrl = [text] { OpenWebAddress(text); };

    auto item = std::make_shared<PanelItem>();
    if (json)
        item->InlineActions.append({ jsonSymbol, QStringLiteral("Format JSON and paste"), pasteJson });
    if (xml)
        item->InlineActions.append({ xmlSymbol, QStringLiteral("Format XML and paste"), pasteXml });
    if (url)
        item->InlineActions.append({ QStringLiteral("arrow.up.right.square"), QStringLiteral("Open URL"), openUrl });

    item->ContextMenu.append({ QStringLiteral("Paste"), [text] { PasteText(text); } });
    // Copy does not paste: it only sets the clipboard and moves the entry to the top of the
    // history.
    item->ContextMenu.append({ QStringLiteral("Copy"), [text, entry] {
                                  PasteService::CopyText(text);
                                  ClipboardHistoryService::Shared().MoveToTop(entry);
                              } });
    if (json)
        item->ContextMenu.append({ QStringLiteral("Paste Formatted JSON"), pasteJson });
    if (xml)
        item->ContextMenu.append({ QStringLiteral("Paste Formatted XML"), pasteXml });
    if (url)
        item->ContextMenu.append({ QStringLiteral("Open URL"), openUrl });
    item->ContextMenu.append({ QStringLiteral("Save as Snippet…"), [text] {
                                  // SaveAsSnippet and EditWebsite are optional callbacks; while
                                  // unset, their menu entries do nothing.
                                  if (SaveAsSnippet)
                                      SaveAsSnippet(SnippetNameFor(text), text);
                              } });
    if (url) {
        item->ContextMenu.append({ QStringLiteral("Save as Website…"), [text] {
                                      if (EditWebsite)
                                          EditWebsite(QString(), text.trimmed());
                                  } });
    }
    item->ContextMenu.append({ QStringLiteral("Delete Entry"), [entry] { RemoveEntry(entry); } });

    item->Title = Preview(text);
    // These strings must match the context-menu titles exactly.
    item->StayOpenTitles = { QStringLiteral("Copy"), QStringLiteral("Delete Entry") };
    item->OnActivate = [text] { PasteText(text); };
    // The URL symbol wins over JSON, and JSON over XML.
    item->Symbol = url ? QStringLiteral("link") : json ? jsonSymbol : xml ? xmlSymbol : QStringLiteral("doc.plaintext");
    return item;
}

std::shared_ptr<PanelItem> PanelSections::FileClipboardItem(const std::shared_ptr<ClipboardEntry> &entry)
{
    const QStringList paths = PathsOf(*entry);
    // Several paths are pasted one per line.
    auto pastePaths = [paths] { PasteText(paths.join(QLatin1Char('\n'))); };

    auto item = std::make_shared<PanelItem>();
    item->Title = Preview(entry->Text);
    // Only the first path is considered for a picture preview.
    item->PreviewImagePath = ImagePreviewPathFor(paths);
    // A first path that is missing or is a directory gets no file icon; the "doc" symbol is set
    // either way.
    if (!paths.isEmpty() && QFileInfo(paths.first()).isFile())
        item->Icon = Workspace::Shared().IconForFile(paths.first());
    item->Symbol = QStringLiteral("doc");
    item->OnActivate = pastePaths;
    item->StayOpenTitles = { QStringLiteral("Delete Entry") };
    item->ContextMenu = {
        { QStringLiteral("Paste Path(s)"), pastePaths },
        { QStringLiteral("Show in File Manager"),
          [paths] {
              if (!paths.isEmpty())
                  Workspace::Shared().RevealFiles(paths);
          } },
        { QStringLiteral("Delete Entry"), [entry] { RemoveEntry(entry); } },
    };
    return item;
}

std::shared_ptr<PanelItem> PanelSections::ImageClipboardItem(const std::shared_ptr<ClipboardEntry> &entry)
{
    // The time as recorded, in the zone it was recorded in.
    const int64_t minutesOfDay = entry->CopiedAt.Ticks / (DateTimeValue::TicksPerSecond * 60) % (24 * 60);

    auto item = std::make_shared<PanelItem>();
    item->Title
        = QStringLiteral("Image · ") + TwoDigits(minutesOfDay / 60) + TimeSeparator() + TwoDigits(minutesOfDay % 60);
    item->PreviewImagePath = entry->ImagePath;
    item->Symbol = QStringLiteral("photo");
    // The image file is read again each time the row is pasted or copied.
    auto pastePicture = [entry] { WithImageData(entry, &PasteService::PastePngData); };
    item->OnActivate = pastePicture;
    item->StayOpenTitles = { QStringLiteral("Copy Image"), QStringLiteral("Delete Entry") };
    item->ContextMenu = {
        { QStringLiteral("Paste Image"), pastePicture },
        { QStringLiteral("Copy Image"),
          [entry] {
              WithImageData(entry, &PasteService::CopyPngData);
              ClipboardHistoryService::Shared().MoveToTop(entry);
          } },
        { QStringLiteral("Delete Entry"), [entry] { RemoveEntry(entry); } },
    };
    return item;
}

void PanelSections::WithImageData(const std::shared_ptr<ClipboardEntry> &entry,
                                  const std::function<void(const QByteArray &)> &callback)
{
    // With no image path, or any read outcome other than Read, the callback is never called and
    // nothing is reported.
    if (!entry->ImagePath)
        return;
    const FileReader::Result file = FileReader::Read(*entry->ImagePath, FileReader::PictureCap);
    if (file.Status != FileReader::Outcome::Read)
        return;
    callback(file.Bytes);
}

std::optional<QString> PanelSections::ImagePreviewPathFor(const QStringList &paths)
{
    // Built once; the entries include the dot so they compare directly with the extension below.
    static const QStringList pictureExtensions {
        QStringLiteral(".png"),  QStringLiteral(".jpg"),  QStringLiteral(".jpeg"), QStringLiteral(".gif"),
        QStringLiteral(".bmp"),  QStringLiteral(".tif"),  QStringLiteral(".tiff"), QStringLiteral(".heic"),
        QStringLiteral(".heif"), QStringLiteral(".webp"),
    };
    if (paths.isEmpty())
        return std::nullopt;
    const QString &path = paths.first();
    // With no '/', lastIndexOf gives -1, so the whole path is the file name.
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Takes the last dot and lowercases: "Photo.JPG" gives ".jpg" and "a.tar.png" gives ".png". No
    // dot gives an empty string, which is in no list.
    const QString extension = dot < 0 ? QString() : fileName.mid(dot).toLower();
    if (!pictureExtensions.contains(extension))
        return std::nullopt;
    const QFileInfo info(path);
    // The path must still be a regular file no larger than LargestPreviewedPicture.
    if (info.isFile() && info.size() <= LargestPreviewedPicture)
        return path;
    return std::nullopt;
}
