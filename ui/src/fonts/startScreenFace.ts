// The start screen's display face, Cormorant Garamond, loaded once per page from the built-in
// fonts folder through the local-file route.
import { fontCommands } from './commands';
import { convertFileSrc } from '../app/bridge';

const STYLES: readonly { variant: string; descriptors: FontFaceDescriptors }[] = [
  { variant: 'regular', descriptors: { weight: '400', style: 'normal' } },
  { variant: 'bold', descriptors: { weight: '700', style: 'normal' } },
  { variant: 'italic', descriptors: { weight: '400', style: 'italic' } },
];

let loaded: Promise<void> | null = null;

export function loadStartScreenFace(): Promise<void> {
  loaded ??= (async () => {
    if (typeof FontFace === 'undefined') return;
    const answer = await fontCommands.getFontsDir();
    if (typeof answer !== 'string' || !answer) return;
    const dir = answer.replace(/\/+$/, '');
    await Promise.all(
      STYLES.map(async ({ variant, descriptors }) => {
        const url = convertFileSrc(`${dir}/cormorantgaramond-${variant}.ttf`);
        const face = new FontFace('Cormorant Garamond', `url("${url}")`, descriptors);
        document.fonts.add(face);
        await face.load();
      }),
    );
  })().catch((error) => console.error('Could not load the start screen face:', error));
  return loaded;
}
