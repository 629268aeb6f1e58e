#include "platform/desktop_open.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The path goes over as its bytes (names need not be UTF-8). A double fork
// leaves no child to reap.
bool OpenWithDesktop(const std::string& path) {
  if (path.empty()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child == 0) {
    if (fork() == 0) {
      char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
      execvp(argv[0], argv);
      const char failed = 1;
      (void)!write(fds[1], &failed, 1);
      _exit(127);
    }
    _exit(0);
  }
  close(fds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  char failed = 0;
  const bool execFailed = read(fds[0], &failed, 1) == 1;
  close(fds[0]);
  return !execFailed;
}
