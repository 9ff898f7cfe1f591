#pragma once
#include <QStringList>

// The store-text commands "metadata set" and "metadata show" over the tree in the fastlane
// folder's "metadata" subfolder. Uploading stays with the application.
namespace tsn::cli {

// Writes the fields of a JSON object ("--json" inline, else "--file"): with "--locale" the
// fields of that language, without it the app-wide and review fields. Names and lengths
// are checked before a group is written; only fields whose text changes are written.
int runMetadataSet(const QStringList &args);

// Prints one language's texts ("--locale"), or every language's and then the app-wide and
// review texts, one line per field, long or multi-line values shortened.
int runMetadataShow(const QStringList &args);

} // namespace tsn::cli
