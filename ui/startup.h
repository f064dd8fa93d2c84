#pragma once
// The program's start-up after the application object exists: the windows
// created in their order and the main window shown.

void StartUp();
