// Build of the interface: static files with relative URLs, carried inside the executable.
/// <reference types="vitest/config" />
import { defineConfig } from 'vite';

export default defineConfig({
  // The page is served from the application's own URI scheme, so every URL stays relative.
  base: './',
  build: {
    // Every asset stays a file of its own: the content-security policy allows scripts only from
    // the application's origin, and nothing is inlined as a data: URL.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
  test: {
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
