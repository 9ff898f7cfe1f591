#pragma once
#include "app/kit/SurfaceWidget.h"

class QLabel;
class QPushButton;

namespace tsn {

class PlainSymbolButton;
class SymbolView;
class UpdateChecker;

// The banner at the top of the main window's detail column that offers a newer version:
// "Tessarin Studio Crest <version> ist verfügbar.", "Laden" (opens the download in the
// browser; the banner stays, and says so where it was clicked when no program could
// open it) and a close control that hides the offer for that version for good. Shown
// only while the checker offers an update. The checker must outlive the banner. GUI
// thread only.
class UpdateBanner : public SurfaceWidget {
    Q_OBJECT
public:
    explicit UpdateBanner(UpdateChecker &updates, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_message; }
    QPushButton *downloadButton() const { return m_download; }
    PlainSymbolButton *dismissButton() const { return m_dismiss; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void applyColours();

    UpdateChecker &m_updates;
    SymbolView *m_icon;
    QLabel *m_message;
    QPushButton *m_download;
    PlainSymbolButton *m_dismiss;
    bool m_hiddenForNoOffer = false;
};

} // namespace tsn
