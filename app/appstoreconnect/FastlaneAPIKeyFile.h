#pragma once
#include "app/appstoreconnect/ASCCredentials.h"

#include <QString>
#include <optional>

namespace tsn {

// The temporary API-key file that hands the App Store Connect key to fastlane
// ("--api_key_path"). Files are named "tsn-asc-<UUID>.json" and live in a folder of
// the temporary folder that only the user can enter (0700), in a subfolder named after
// the process id of the instance that wrote them (0700 too); each file is 0600 from its
// first byte. Whoever writes one owns it and removes it when the run ends.
namespace FastlaneAPIKeyFile {

// The user's folder of the key files, made when missing. Nothing when it cannot be made
// or when an entry of that name is not a real folder of this user (it is then not used).
std::optional<QString> folder();
// This instance's subfolder of folder(), made when missing; nothing as for folder().
std::optional<QString> instanceFolder();

// Writes a new key file with `credentials` and the text of their ".p8" file, read now,
// into instanceFolder(). Its path, or nothing when the key file is not readable UTF-8
// text (a folder is not) or the file cannot be written; no file is left behind then.
std::optional<QString> write(const ASCCredentials &credentials);

// Removes the key files that instances no longer running left (a crash, a quit during
// a run), with their subfolders; those of another instance still running stay. Called
// once at start-up, before any run starts.
void removeStale();

} // namespace FastlaneAPIKeyFile

} // namespace tsn
