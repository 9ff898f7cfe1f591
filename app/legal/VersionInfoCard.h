#pragma once
#include "app/legal/LegalSection.h"

#include <QList>
#include <optional>

class QLabel;

namespace tsn {

// The card with the application's version: a section card headed "Version information"
// (in the language of the locale in effect) whose rows show a caption on the leading edge
// and the value verbatim on the trailing one (monospaced, medium weight): the marketing
// version and the build number from AppVersion, then the release text when there is one,
// even an empty one. GUI thread only.
class VersionInfoCard : public LegalSection {
    Q_OBJECT
public:
    explicit VersionInfoCard(std::optional<QString> released, QWidget *parent = nullptr);

    std::optional<QString> released() const { return m_released; }

    struct Row {
        QLabel *label;
        QLabel *value;
    };
    QList<Row> rows() const { return m_rows; }

private:
    Row makeRow();

    std::optional<QString> m_released;
    QList<Row> m_rows;
};

} // namespace tsn
