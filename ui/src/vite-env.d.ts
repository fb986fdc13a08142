// Build-time settings the interface receives from the C++ build (see assets/CMakeLists.txt).
/// <reference types="vite/client" />
interface ImportMetaEnv {
  readonly VITE_TAVLEN_SERVICE_URL?: string; // the report service's base address
  readonly VITE_TAVLEN_COMMUNITY_URL?: string; // the sharing service's community page ("…/world")
  readonly VITE_TAVLEN_VERSION?: string; // the application's version
}
