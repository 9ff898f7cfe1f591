#pragma once
#include <QWidget>

class QPushButton;

namespace tsn {

class ComposerOutputOptions;
class MarketingComposerModel;

// The composer's footer row: the output options, then the switch between single images
// and the panorama preview, "Schließen", and the button that generates the marked
// screenshots or the panorama. Labels, counts and enabled states follow the model; while
// the folder is gone only "Schließen" can be used.
// GUI thread only.
class ComposerFooter : public QWidget {
    Q_OBJECT
public:
    ComposerFooter(MarketingComposerModel &model, QWidget *parent = nullptr);

    ComposerOutputOptions *options() const { return m_options; }
    QPushButton *modeButton() const { return m_mode; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *generateButton() const { return m_generate; }

Q_SIGNALS:
    // "Schließen": the composer closes without generating; what was saved stays.
    void closeRequested();

private:
    void follow();
    void switchMode();

    MarketingComposerModel &m_model;
    ComposerOutputOptions *m_options;
    QPushButton *m_mode;
    QPushButton *m_close;
    QPushButton *m_generate;
};

} // namespace tsn
