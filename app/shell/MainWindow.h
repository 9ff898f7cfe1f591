#pragma once
#include <QMainWindow>

namespace tsn {

class AppCommands;
class RootView;
struct AppContext;
struct RootScreens;

// The window "main", titled "Tessarin Studio": the root view with the menu commands,
// at least 900 × 600. contentShown() is emitted each time the window is shown by the
// application (not when the user merely restores it), which is when the start-up tasks
// run. GUI thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(const AppContext &context, RootScreens screens, QWidget *parent = nullptr);

    RootView *rootView() const { return m_root; }
    AppCommands *commands() const { return m_commands; }

    static constexpr QSize initialSize{1180, 760};

Q_SIGNALS:
    void contentShown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    RootView *m_root;
    AppCommands *m_commands;
};

} // namespace tsn
