#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tsn {

class ThumbnailCache;

// The images of the last capture run, one section per staging language, with the choice
// to adopt them into the library ("Übernehmen und ersetzen"), to discard the staging
// ("Aufnahme verwerfen") or to leave both as they are ("Abbrechen"). Each choice closes
// the sheet. The staging folder is read off the GUI thread when the sheet opens, on
// refresh() and whenever it changes on disk (a capture writing, an image removed), never
// while painting; the same images are updated in place. While the project folder is gone
// the sheet keeps what it shows, says so, and offers only "Abbrechen".
// GUI thread only; the cache must outlive the sheet.
class StagingPreviewSheet : public QDialog {
    Q_OBJECT
public:
    StagingPreviewSheet(QString fastlaneDirectory, std::function<void()> onAdopt, std::function<void()> onDiscard,
                        ThumbnailCache &cache, QWidget *parent = nullptr);

    // Reads the staging folder again.
    void refresh();

    // The languages listed now, ascending.
    const QStringList &locales() const { return m_locales; }
    // The section headings now shown ("Deutsch · 3").
    QStringList headings() const;
    QLabel *emptyLabel() const { return m_empty; }
    // The project folder was found gone at the last reading.
    bool isFolderGone() const;
    QPushButton *discardButton() const { return m_discard; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *adoptButton() const { return m_adopt; }

Q_SIGNALS:
    // The staging folder was read and is shown.
    void refreshed();

private:
    struct Section {
        QString locale;
        QStringList urls;
        bool operator==(const Section &) const = default;
    };
    struct Staging {
        QList<Section> sections;
        bool gone = false;
    };
    void present(const Staging &staging);

    QString m_fastlane;
    std::function<void()> m_onAdopt;
    std::function<void()> m_onDiscard;
    ThumbnailCache &m_cache;
    quint64 m_generation = 0;
    QStringList m_locales;
    QVBoxLayout *m_sections = nullptr;
    QList<Section> m_shown;
    QLabel *m_empty = nullptr;
    QLabel *m_goneNotice = nullptr;
    QPushButton *m_discard = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_adopt = nullptr;
};

} // namespace tsn
