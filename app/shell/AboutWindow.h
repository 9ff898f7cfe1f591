#pragma once
#include <QWidget>

namespace tsn {

class AboutView;
class Desktop;

// The window "about", titled "Über Tessarin Studio": the about view, fixed to the size
// of its content; Escape and Ctrl+W close it. `desktop` opens its links and must outlive
// the window. GUI thread only.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(Desktop &desktop, QWidget *parent = nullptr);

    AboutView *aboutView() const { return m_view; }

private:
    AboutView *m_view;
};

} // namespace tsn
