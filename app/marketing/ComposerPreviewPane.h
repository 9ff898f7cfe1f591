#pragma once
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVariantAnimation;

namespace tsn {

class ActivitySpinner;
class MarketingComposerModel;
class SurfaceWidget;

// The composer's preview: the rendered marketing image of the previewed screenshot, or in
// panorama mode the wide panorama, on the under-page background; the failed render's
// message or a hint in their place. While a render runs, a black veil and a spinner fade
// in over 0.22 s and out again when it ends; both stay in place and change only their
// opacity. Outside panorama mode a badge over the bottom edge names the previewed file.
// While the project's folder is gone a card over the top edge says so; the last preview
// stays under it. `model` must outlive the pane. GUI thread only.
class ComposerPreviewPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMilliseconds = 220;
    static constexpr double veilOpacity = 0.3;

    explicit ComposerPreviewPane(MarketingComposerModel &model, QWidget *parent = nullptr);

    // The content now shown: imageView(), errorView(), hint() or emptyContent().
    QWidget *content() const { return m_content; }
    QWidget *imageView() const { return m_image; }
    QWidget *errorView() const { return m_error; }
    QLabel *errorMessage() const { return m_errorText; }
    QLabel *hint() const { return m_hint; }
    QWidget *emptyContent() const { return m_empty; }
    QWidget *veil() const { return m_veil; }
    ActivitySpinner *spinner() const { return m_spinner; }
    // 0 while idle, 1 while rendering; in between while fading.
    double busyLevel() const { return m_busy; }
    SurfaceWidget *infoBadge() const { return m_badge; }
    // Where the rendered image is drawn, in the pane's coordinates; null without one.
    QRect imageRect() const;
    QLabel *infoFileName() const { return m_badgeName; }
    QLabel *infoText() const { return m_badgeInfo; }
    QWidget *goneCard() const { return m_gone; }
    QLabel *goneText() const { return m_goneText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateContent();
    void updateBadge();
    void updateGone();
    void updateBusy();
    void setBusyLevel(double level);
    void placeOverlays();

    MarketingComposerModel &m_model;
    QStackedWidget *m_stack;
    QWidget *m_image;
    QWidget *m_error;
    QLabel *m_errorText;
    QLabel *m_hint;
    QWidget *m_hintPage;
    QWidget *m_empty;
    QWidget *m_content = nullptr;
    QWidget *m_veil;
    ActivitySpinner *m_spinner;
    QVariantAnimation *m_fade;
    double m_busy = 0;
    SurfaceWidget *m_badge;
    QLabel *m_badgeName;
    QLabel *m_badgeInfo;
    QWidget *m_gone;
    QLabel *m_goneText;
};

} // namespace tsn
