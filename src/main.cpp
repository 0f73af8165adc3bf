#include "program/program.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  dutybell::PosixPlatform platform(argc, argv);
  dutybell::SetHost(&platform);
  int code = dutybell::RunProgram();
  platform.EndProgram(code);
}
