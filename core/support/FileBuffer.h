#pragma once
#include "core/support/Files.h"

namespace tsn {

// readFile() into a buffer the caller keeps: its memory is reused when it holds enough,
// so that reading many large files in turn maps and faults in no fresh pages. False, with
// `bytes` empty and the reason in `error`, when the file cannot be read as readFile() says.
bool readFileInto(const QString &path, QByteArray &bytes, FileKind kind = FileKind::Other,
                  QString *error = nullptr);

} // namespace tsn
