// Build-time settings the interface receives from the C++ build (see assets/CMakeLists.txt).
/// <reference types="vite/client" />
interface ImportMetaEnv {
  readonly VITE_TAVLEN_SERVICE_URL?: string; // the report service's base address
  readonly VITE_TAVLEN_COMMUNITY_URL?: string; // the sharing service's community page ("…/world")
  readonly VITE_TAVLEN_VERSION?: string; // the application's version
  // The maker's pages (ui/src/app/makerPages.ts); empty: the maker's own addresses.
  readonly VITE_TAVLEN_HELP_URL?: string;
  readonly VITE_TAVLEN_WEBSITE_URL?: string;
  readonly VITE_TAVLEN_BLOG_URL?: string;
  readonly VITE_TAVLEN_NEWSLETTER_URL?: string;
}
