// What the page reports of itself, for the tests and measurements
// (window.lanternsStats). Written as things happen, never read to decide
// anything: each piece keeps the state it acts on.
export const stats = { firstImageMs: null, startScreenMs: null, shownRefresh: -1, underruns: 0, offsetsMs: [],
                       soundFrames: 0, soundOutput: null, audioState: null, running: false, exitCode: null,
                       digests: [], runs: 0, images: 0, renderer: null, loadedBytes: 0,
                       makingMs: null, readyMs: null, muted: false };
window.lanternsStats = stats;
