// The program the rollback package runs after the writer. Without arguments it fails, so that the
// installer rolls back. With "hold READY GO" it creates READY and waits (up to a minute) until GO
// exists, then succeeds: the test changes the machine between the writer and the commit.
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "hold") == 0) {
    HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready == INVALID_HANDLE_VALUE) return 4;
    CloseHandle(ready);
    for (int tries = 0; tries < 600 && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES; ++tries) Sleep(100);
    return 0;
  }
  return 3;
}
