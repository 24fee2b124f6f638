#pragma once

// What QtWebEngine needs before the application object exists: shared OpenGL contexts, and as root the
// sandbox switched off (Chromium refuses to start a sandbox as root). Does nothing without QtWebEngine.
namespace WebEngineSetup {
void beforeApplication();
}
