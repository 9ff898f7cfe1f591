#pragma once
#include <QString>
#include <QWidget>

class QLabel;

namespace tsn {

class ElidedLabel;
class SymbolView;

// The line under the store-text editor's language heading: the folder the texts shown
// live in and, in plain words before it, when they are not there: not created yet, removed
// outside while the user has edits in them, or the whole project folder gone. Always one
// line, so that a change of state moves nothing on the page; a path too long for the width
// is shortened in the middle. GUI thread only.
class MetadataFolderLine : public QWidget {
    Q_OBJECT
public:
    enum class State {
        OnDisk,         // the folder is there
        NotOnDisk,      // not there: the first text saved creates it
        RemovedOutside, // removed outside; the texts shown are those the user had
        ProjectGone,    // the project folder is gone (renamed, deleted, unmounted)
        FastlaneGone,   // the project's fastlane folder is gone
    };

    explicit MetadataFolderLine(QWidget *parent = nullptr);

    // `path`: the folder the state is about, as the user should read it.
    void setState(State state, const QString &path);
    State state() const { return m_state; }
    // What the line says, the state's words and the path in full.
    QString text() const;
    // The words of `state` before the path; empty for OnDisk.
    static QString stateText(State state);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    State m_state = State::OnDisk;
    SymbolView *m_icon;
    QLabel *m_words;
    ElidedLabel *m_path;
};

} // namespace tsn
