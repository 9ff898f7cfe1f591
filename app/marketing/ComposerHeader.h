#pragma once
#include <QWidget>

class QComboBox;
class QLabel;

namespace tsn {

class MarketingComposerModel;

// The composer's header: title and description, and, while the project has other
// languages, the master language that translations start from. The picker lists the
// composer's language among the others in code order and shows the resolved master
// language; a choice is kept for the project. `model` must outlive the header. GUI
// thread only.
class ComposerHeader : public QWidget {
    Q_OBJECT
public:
    explicit ComposerHeader(MarketingComposerModel &model, QWidget *parent = nullptr);

    QWidget *masterLanguageBlock() const { return m_masterBlock; }
    QComboBox *masterLanguagePicker() const { return m_picker; }
    QLabel *description() const { return m_description; }

private:
    void update();

    MarketingComposerModel &m_model;
    QLabel *m_description;
    QWidget *m_masterBlock;
    QComboBox *m_picker;
};

} // namespace tsn
