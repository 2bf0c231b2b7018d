#pragma once

// Registers the windows of the transient lists with the main window's menus.
void RegisterTransientsWindows();
