// The top-level view renders on its own, without a browser.
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { App } from './App';

describe('App', () => {
  it('shows the application name', () => {
    expect(renderToStaticMarkup(<App />)).toContain('<h1>Tavlen</h1>');
  });
});
