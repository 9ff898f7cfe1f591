#pragma once
#include <QWidget>
#include <QStringList>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tsn {

class MarketingComposerModel;

// The composer's strip of notices under its header: which device frames are missing (so
// that their images are not made) and how to get them, the places changed outside where
// the user has unsaved edits, and what happened to the composer's files (one set aside as
// unreadable, one not saved); that the files were reloaded floats over the preview
// instead (ReloadNoticeOverlay), never opening the strip. The file notices can be
// closed; the frames notice stays while frames are missing. Hidden while there is nothing
// to tell. Every text is shown as plain text. `model` must outlive the strip. GUI thread only.
class ComposerNotices : public QWidget {
    Q_OBJECT
public:
    explicit ComposerNotices(MarketingComposerModel &model, QWidget *parent = nullptr);

    // The lines shown now, the frames notice first.
    QStringList lines() const;
    QToolButton *closeButton() const { return m_close; }

    // What the strip says while the frames of `devices` are missing: which devices, that
    // their images are not made, and where the frames go and how to get them. The folder's
    // path and the command never break across lines.
    static QString framesMissingMessage(const QStringList &devices);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    MarketingComposerModel &m_model;
    QVBoxLayout *m_lines;
    QToolButton *m_close;
    QList<QLabel *> m_labels;
};

} // namespace tsn
