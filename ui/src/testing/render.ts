// Component tests under happy-dom: a React root in an element of its own on the test page, with
// rendering and unmounting done inside act() so effects have run when the test looks.
import { act, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';

// React warns about updates outside act() only where it is told the environment supports act().
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface TestRoot {
  // The element the root renders into, attached to the page's body.
  host: HTMLElement;
  // Renders `node` in place of what was there, and waits for its effects.
  render: (node: ReactNode) => Promise<void>;
  // Unmounts what was rendered and takes the element off the page.
  unmount: () => Promise<void>;
}

export function mountTestRoot(): TestRoot {
  const host = document.createElement('div');
  document.body.appendChild(host);
  const root = createRoot(host);
  return {
    host,
    render: (node) => act(async () => root.render(node)),
    unmount: async () => {
      await act(async () => root.unmount());
      host.remove();
    },
  };
}

// Types a whole value into a controlled input field, as React hears it from the page.
export async function typeInto(input: HTMLInputElement, value: string): Promise<void> {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
