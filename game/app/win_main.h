#pragma once
// The program's entry. On Linux main() only configures the platform layer
// and comes through here; the command line and show command are not read.

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
