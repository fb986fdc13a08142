// Whether the sharing service's features are on in this window, and where the service is: the
// build names its base address and community page, and the author switches the features on with
// "1" under "tavlen.world" in local storage, read once when the interface loads. Nothing in the
// program writes that key. The beta readers' tab, the home screen's board, the workspace's
// invitation card and their settings section all ask here.

export interface World {
  // Flag set and an address built in.
  on: boolean;
  // The service's base address, without a trailing slash ("" in a build without one).
  base: string;
  // The community page ("{base}/world" unless the build names another).
  community: string;
}

export function readWorld(flag: string | null, base: string | undefined, community: string | undefined): World {
  const cleanBase = (base ?? '').trim().replace(/\/+$/, '');
  const page = (community ?? '').trim().replace(/\/+$/, '') || (cleanBase ? `${cleanBase}/world` : '');
  return { on: flag === '1' && cleanBase !== '' && page !== '', base: cleanBase, community: page };
}

function storedFlag(): string | null {
  try {
    return globalThis.localStorage?.getItem('tavlen.world') ?? null;
  } catch {
    return null;
  }
}

// Read once, when the interface loads.
export const world: World = readWorld(storedFlag(), import.meta.env.VITE_TAVLEN_SERVICE_URL, import.meta.env.VITE_TAVLEN_COMMUNITY_URL);
