#pragma once
#include <QWidget>

class QCheckBox;
class QLabel;

namespace tsn {

class MarketingComposerModel;
class SymbolLabel;
struct MarketingTranslationSettings;

// The options column of the composer's footer: what a run makes besides the marked
// screenshots. In single-image mode the smaller iPhone sizes (when the language has
// pairs) and the other languages (in the master language; elsewhere a note that names
// it), in panorama mode a sentence about the strips, and in both the upload selection.
// It shows the model and writes every change to it. GUI thread only.
class ComposerOutputOptions : public QWidget {
    Q_OBJECT
public:
    ComposerOutputOptions(MarketingComposerModel &model, QWidget *parent = nullptr);

    // "Auch für 2 andere Sprachen anlegen (übersetzt)"
    static QString otherLanguagesLabel(qsizetype count);
    // The help of that switch for the engine the settings choose: it promises the
    // on-device translation only where this system has one.
    static QString otherLanguagesHelp(const MarketingTranslationSettings &settings);
    // The note that the master language of the settings changed from `before` to `now`,
    // which makes the headlines of `before` translation targets.
    static QString masterChangeNote(const QString &before, const QString &now);

    SymbolLabel *panoramaNote() const { return m_panorama; }
    QCheckBox *smallerIPhones() const { return m_smallerIPhones; }
    QLabel *smallerIPhonesNote() const { return m_smallerIPhonesNote; }
    QCheckBox *otherLanguages() const { return m_otherLanguages; }
    QCheckBox *overwriteTranslations() const { return m_overwrite; }
    SymbolLabel *targetLanguageNote() const { return m_targetNote; }
    SymbolLabel *masterChangeNoteLabel() const { return m_masterNote; }
    QCheckBox *replaceUploadSelection() const { return m_replaceSelection; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    MarketingComposerModel &m_model;
    SymbolLabel *m_panorama = nullptr;
    QCheckBox *m_smallerIPhones = nullptr;
    QLabel *m_smallerIPhonesNote = nullptr;
    QCheckBox *m_otherLanguages = nullptr;
    QWidget *m_overwriteRow = nullptr;
    QCheckBox *m_overwrite = nullptr;
    SymbolLabel *m_targetNote = nullptr;
    SymbolLabel *m_masterNote = nullptr;
    QCheckBox *m_replaceSelection = nullptr;
};

} // namespace tsn
