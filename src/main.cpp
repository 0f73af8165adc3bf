/*
 * Sets the platform as host before running the program, then hands its result to EndProgram.
 */
#include "console/console.h"
#include "platform/platform.h"
#include "program/program.h"

int main(int argc, char** argv) {
  std::unique_ptr<dutybell::Platform> platform = dutybell::MakePlatform(argc, argv);
  dutybell::SetHost(platform.get());
  dutybell::EndProgram(dutybell::RunProgram());
}
