// @vitest-environment happy-dom
// An editor given the keyboard has it at once, and a field the author goes to next keeps it.
import { afterEach, expect, it } from 'vitest';
import { takeKeyboard } from '../takeKeyboard';
import { doc, makeEditor, p } from './editorHarness';

afterEach(() => {
  document.body.innerHTML = '';
});

const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));

it('focuses at once, at the end when asked, and leaves a field focused afterwards alone', async () => {
  const editor = makeEditor(doc(p('The tide turned.')));
  const field = document.body.appendChild(document.createElement('input'));

  takeKeyboard(editor, 'end');
  expect(document.activeElement).toBe(editor.view.dom);
  expect(editor.state.selection.from).toBe(editor.state.doc.content.size - 1);

  field.focus();
  await frame();
  await frame();
  expect(document.activeElement).toBe(field);
  editor.destroy();
});
