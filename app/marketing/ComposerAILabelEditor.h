#pragma once
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tsn {

class MarketingComposerModel;
class Switch;
class SymbolLabel;

// The composer's AI-label section: the label on or off and its text, for every image of
// the project or for the previewed image alone. The previewed image's own setting
// overrides the common one field by field; a field it does not set stays unset when the
// other one is edited. The section edits the model only; the model saves and re-renders.
// `model` must outlive the section. GUI thread only.
class ComposerAILabelEditor : public QWidget {
    Q_OBJECT
public:
    explicit ComposerAILabelEditor(MarketingComposerModel &model, QWidget *parent = nullptr);

    // Parts, for tests.
    Switch *scopeSwitch() const { return m_scopeSwitch; }
    QWidget *scopeSwitchRow() const { return m_scopeRow; }
    SymbolLabel *allImagesLabel() const { return m_allImages; }
    QWidget *ownEditor() const { return m_ownEditor; }
    QCheckBox *ownOnBox() const { return m_ownOn; }
    QLineEdit *ownTextField() const { return m_ownText; }
    QWidget *commonEditor() const { return m_commonEditor; }
    QCheckBox *commonOnBox() const { return m_commonOn; }
    QLineEdit *commonTextField() const { return m_commonText; }
    QLabel *commonNote() const { return m_note; }

private:
    void update();
    // The previewed image's own entry, when it has one.
    bool hasOwnEntry() const;
    void setOwnOn(bool on);
    void setOwnText(const QString &text);

    MarketingComposerModel &m_model;
    QWidget *m_scopeRow;
    Switch *m_scopeSwitch;
    SymbolLabel *m_allImages;
    QWidget *m_ownEditor;
    QCheckBox *m_ownOn;
    QLineEdit *m_ownText;
    QWidget *m_commonEditor;
    QCheckBox *m_commonOn;
    QLineEdit *m_commonText;
    QLabel *m_note;
};

} // namespace tsn
