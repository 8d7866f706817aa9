/*
 * Looks programs up on the search path and starts them detached, so that they go on running after
 * this process ends.
 */
#include "platform/linux/InstalledPrograms.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace linkshelf {

std::optional<std::string> InstalledPrograms::Find(const std::string& name) {
  const QString path = QStandardPaths::findExecutable(QString::fromStdString(name));
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

ActionResult InstalledPrograms::Start(const std::vector<std::string>& argv) {
  if (argv.empty()) return ActionResult::Fail("No program was named.");
  QStringList args;
  // The program itself is argv[0], so its arguments start at 1; {"prog", "a b"} passes the single
  // argument "a b".
  for (std::size_t i = 1; i < argv.size(); ++i) args << QString::fromStdString(argv[i]);
  if (!QProcess::startDetached(QString::fromStdString(argv[0]), args))
    return ActionResult::Fail("Could not start " + argv[0] + ".");
  return ActionResult::Ok();
}

}  // namespace linkshelf
