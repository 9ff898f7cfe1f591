#pragma once
#include <QMainWindow>

namespace tsn {

// The main window "Tessarin Studio".
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace tsn
