// A folder of files that is whole or absent: its files are written into a
// new hidden folder beside it, which is put in place in one step once all
// are written (swapped with the folder it replaces where the system can,
// RENAME_EXCHANGE, and the old one then removed). Until then the folder of
// that name, if any, is as it was; a failure or a signal leaves nothing
// (Temporaries.h); SIGKILL may leave the hidden folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "simhost/image/Temporaries.h"

namespace simhost::image {

class StagedFolder {
 public:
  // Why the file `name`, found in the folder to be replaced, must not go
  // with it ("is not a file of a sheet"); empty when it may.
  using Replaceable = std::function<std::string(const std::string& name)>;

  // The hidden folder, made beside `target` and given the mode of the
  // folder it replaces, if one exists; that folder may then hold only
  // files that `replaceable` lets go. Null and `error` said otherwise.
  static std::unique_ptr<StagedFolder> Make(const std::filesystem::path& target,
                                            const Replaceable& replaceable, std::string& error);
  ~StagedFolder();  // not put in place: removed, with what it holds
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // Where to write the folder's files, for now.
  const std::filesystem::path& path() const { return staging_; }
  // `message` with the hidden folder's path, wherever it names one of its
  // files, given as the target's: what the user asked for.
  std::string Shown(std::string message) const;
  // Puts the folder in place and removes the one it replaces; empty, or
  // what went wrong. A folder that another run put under the name since
  // Make is replaced whole where Make would have let it be, and otherwise
  // named: another run put it in place first.
  std::string Commit();

 private:
  StagedFolder(std::filesystem::path target, std::filesystem::path shown,
               std::filesystem::path staging, const Replaceable& replaceable);

  std::filesystem::path target_;  // resolved
  std::filesystem::path shown_;   // as given
  std::filesystem::path staging_;
  Replaceable replaceable_;
  bool replacing_ = false;
  bool committed_ = false;
  std::optional<TemporaryInFlight> in_flight_;
};

}  // namespace simhost::image
