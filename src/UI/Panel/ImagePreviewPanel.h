#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class PopupSurface;

// The one floating picture preview beside the panel. It never takes focus or mouse input and always has the dark
// look. Created on the first Show and kept for the run; only shown and hidden. GUI thread only.
class ImagePreviewPanel : public QWidget
{
    Q_OBJECT

public:
    // Previews the picture at the path beside the window of the view (a row); nothing when that window is not
    // visible.
    static void Show(const QString &path, QWidget *view);
    // Hides the preview and drops its picture; nothing before the first Show.
    static void Hide();
    // The instance, or nullptr before the first Show.
    static ImagePreviewPanel *Shared();

    // The placement step: loads the picture when the path changed, then sizes and places the window.
    void ShowFor(const QString &path, QWidget *view, QWidget *window);

    const std::optional<QString> &CachedPath() const { return m_cachedPath; }
    const QImage &Image() const { return m_image; }
    int DecodeCountForTesting() const { return m_decodes; }
    static void ResetForTesting();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ImagePreviewPanel();
    void Load(const QString &path);
    void OrderOut();
    void Unwatch();

    PopupSurface *m_surface;
    std::optional<QString> m_cachedPath;
    QImage m_image;
    QSize m_pictureSize; // the picture's pixel size as shown (orientation applied), before any scaled decode
    int m_decodes = 0;
    QPointer<QWidget> m_owner; // the row the preview is shown for
    QMetaObject::Connection m_ownerGone;
};
