#pragma once
#include "app/kit/SurfaceWidget.h"

class QLabel;

namespace tsn {

class AppModel;
class PlainSymbolButton;
class SymbolView;

// The banner at the top of the main window's detail column that tells which files of
// the application itself could not be read and were set aside (the model's
// setAsideNotices(), one line each, shown as plain text), with a close control that
// dismisses them. Shown only while there is a notice. The model must outlive the banner.
// GUI thread only.
class SetAsideBanner : public SurfaceWidget {
    Q_OBJECT
public:
    explicit SetAsideBanner(AppModel &model, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_message; }
    PlainSymbolButton *dismissButton() const { return m_dismiss; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    AppModel &m_model;
    SymbolView *m_icon;
    QLabel *m_message;
    PlainSymbolButton *m_dismiss;
    bool m_hiddenForNoNotice = false;
};

} // namespace tsn
