#pragma once

#include "Services/RgbaColor.h"
#include "UI/Preferences/PreferencesSeams.h"
#include "UI/Widgets/FlippedView.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class ColorWell;
class PreviewPopup;
class StaticLabel;
class QFont;
class QFontDialog;

// The Appearance tab of the preferences window: theme and custom-theme colours, transparency, font, number
// shortcuts, section columns and the favorites rail. Its pop-ups preview the highlighted item while their list
// is open.
class AppearanceTab : public FlippedView
{
    Q_OBJECT
public:
    // Hover previews of a pop-up: `preview` with the highlighted item's title, `endPreview` when its list closes.
    using AttachPreviewFunction = std::function<void(PreviewPopup *popup, std::function<void(const QString &)> preview,
                                                     std::function<void()> endPreview)>;

    AppearanceTab(PreferencesSeams seams, AttachPreviewFunction attachPreview, QWidget *parent = nullptr);

    // Stores a font the font dialog chose: its name in the form PanelFont finds it by, and its size (clamped).
    void ChangeFont(const QFont &font);

private:
    void BuildTheme();
    void BuildTransparency();
    void BuildFont();
    void BuildNumberShortcuts();
    void BuildSectionColumns();
    void BuildFavoritesRail();
    void SyncFontPopup();
    void OpenFontPanel();

    StaticLabel *Label(const QString &name, const QString &text, int x, int y, int width);
    PreviewPopup *Popup(const QString &name, const QStringList &titles, int y);
    ColorWell *Well(const QString &name, const QString &tooltip, const RgbaColor &color, int x, int y);
    void AttachPreview(PreviewPopup *popup, std::function<void(const QString &)> preview,
                       std::function<void()> endPreview);

    PreferencesSeams m_seams;
    AttachPreviewFunction m_attachPreview;
    PreviewPopup *m_fontPopup = nullptr;
    // 1 while the font pop-up carries an extra first item naming a font outside the font options.
    int m_customFontItemShown = 0;
    QPointer<QFontDialog> m_fontDialog;
    // The stored font name and size when the font dialog opened, and whether the dialog changed them since.
    std::pair<QString, float> m_fontAtOpening;
    bool m_fontChangedSinceOpening = false;
};
