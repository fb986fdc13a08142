// Entry of the interface: mounts the application into the page.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { installBridge } from './app/bridge';
import { startAppearance } from './settings/SettingsHost';
import './settings/themes.css';
import './app/shell.css';

installBridge();
void startAppearance();

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
