#pragma once
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace tsn {

class ColorWell;
class MarketingComposerModel;
class Switch;
class SymbolLabel;

// The composer's background editor ("Hintergrund"): the gradient colours of the previewed
// screenshot's background, its own or the common one, with the switch between the two.
// It shows the model and writes every change to it; it keeps no state. GUI thread only.
class ComposerBackgroundEditor : public QWidget {
    Q_OBJECT
public:
    ComposerBackgroundEditor(MarketingComposerModel &model, QWidget *parent = nullptr);

    Switch *scopeSwitch() const { return m_scope; } // "nur dieses Bild"
    SymbolLabel *allImagesLabel() const { return m_allImages; }
    SymbolLabel *ownLabel() const { return m_own; }
    ColorWell *topWell() const { return m_top; }
    ColorWell *middleWell() const { return m_middle; }
    ColorWell *bottomWell() const { return m_bottom; }
    QCheckBox *middleToggle() const { return m_useMid; }

private:
    void follow();

    MarketingComposerModel &m_model;
    QWidget *m_scopeBox = nullptr;
    Switch *m_scope = nullptr;
    SymbolLabel *m_allImages = nullptr;
    SymbolLabel *m_own = nullptr;
    ColorWell *m_top = nullptr;
    QWidget *m_middleRow = nullptr;
    ColorWell *m_middle = nullptr;
    ColorWell *m_bottom = nullptr;
    QCheckBox *m_useMid = nullptr;
};

// The composer's font editor ("Headline-Schrift") of the previewed screenshot's headline
// style, its own or the common one, with the copy-and-paste row that carries a style and
// headline to another screenshot. "Kopieren" and "Einfügen" answer the window's copy and
// paste keys while no headline field has the focus. Keeps no state. GUI thread only.
class ComposerFontEditor : public QWidget {
    Q_OBJECT
public:
    ComposerFontEditor(MarketingComposerModel &model, QWidget *parent = nullptr);

    // The slider's steps over 0.05 to 0.1.
    static constexpr int sizeSteps = 1000;
    static double sizeForStep(int step);
    static int stepForSize(double size);

    Switch *scopeSwitch() const { return m_scope; }
    SymbolLabel *ownLabel() const { return m_own; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *pasteButton() const { return m_paste; }
    QLabel *copiedLabel() const { return m_copied; }
    QLabel *colorHex() const { return m_hex; }
    ColorWell *colorWell() const { return m_color; }
    QComboBox *weightBox() const { return m_weight; }
    QSlider *sizeSlider() const { return m_size; }
    QLabel *sizeValue() const { return m_sizeValue; }
    QAbstractButton *aboveButton() const { return m_above; }
    QAbstractButton *belowButton() const { return m_below; }

private:
    void follow();

    MarketingComposerModel &m_model;
    QWidget *m_scopeBox = nullptr;
    Switch *m_scope = nullptr;
    SymbolLabel *m_own = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_paste = nullptr;
    QLabel *m_copied = nullptr;
    QLabel *m_hex = nullptr;
    ColorWell *m_color = nullptr;
    QComboBox *m_weight = nullptr;
    QSlider *m_size = nullptr;
    QLabel *m_sizeValue = nullptr;
    QAbstractButton *m_above = nullptr;
    QAbstractButton *m_below = nullptr;
};

// Both editors as the settings column stacks them: background, a divider, font.
class ComposerStyleEditors : public QWidget {
    Q_OBJECT
public:
    ComposerStyleEditors(MarketingComposerModel &model, QWidget *parent = nullptr);

    ComposerBackgroundEditor *backgroundEditor() const { return m_background; }
    ComposerFontEditor *fontEditor() const { return m_font; }

private:
    ComposerBackgroundEditor *m_background;
    ComposerFontEditor *m_font;
};

} // namespace tsn
