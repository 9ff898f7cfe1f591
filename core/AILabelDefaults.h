#pragma once
#include <QList>
#include <QString>

namespace tsn {

// The default wording of the AI-transparency label on marketing images, per store
// locale. Built once; any thread.
namespace AILabelDefaults {

struct Entry {
    QString code; // a full locale code ("de-DE") or a bare language ("it")
    QString text; // NFC
};

// "Mithilfe von KI erstellt."
QString fallback();

// The 25 defaults, in a fixed order (the order of the language match of text()).
const QList<Entry> &table();

// The default for any code: its exact entry, else the first entry of its language
// (the first piece before "-", compared lowercased), else the US English text.
QString text(const QString &code);

} // namespace AILabelDefaults

} // namespace tsn
