// A worker of the page's makers (lanterns-makers.js, makers.js): first
// { module }, the compiled lanterns-makers.wasm, answered with the sizes of
// the work ({ tuneVoices: the voices of each of the tune's parts,
// pictureRows }); then jobs { id, job }, each answered with { id, bytes } or
// { id, error }.
/* global createLanternsMakers */
importScripts('lanterns-makers.js');

let makers = null;
const errors = [];

// Calls `maker` with `bytes` copied into the module's memory.
function withInput(bytes, maker) {
  const input = makers._malloc(bytes.length);
  makers.HEAPU8.set(bytes, input);
  const address = maker(input, bytes.length);
  makers._free(input);
  return address;
}

function run(job) {
  let address = 0;
  if (job.kind === 'tune') address = makers._lanterns_make_tune_part(job.part);
  else if (job.kind === 'voice') address = makers._lanterns_make_tune_voice(job.part, job.voice);
  else if (job.kind === 'voiced') {
    address = withInput(job.voices, (input, size) => makers._lanterns_make_tune_part_from_voices(job.part, input, size));
  } else if (job.kind === 'rows') address = makers._lanterns_make_picture_rows(job.first, job.count);
  else if (job.kind === 'script') address = makers._lanterns_make_script();
  else if (job.kind === 'picture') address = withInput(job.rows, makers._lanterns_make_picture);
  if (!address) throw new Error(errors.join('; ') || `the maker of ${job.kind} failed`);
  return makers.HEAPU8.slice(address, address + makers._lanterns_made_size());
}

onmessage = async ({ data }) => {
  if (data.module) {
    try {
      makers = await createLanternsMakers({
        instantiateWasm: (imports, done) => {
          WebAssembly.instantiate(data.module, imports).then((instance) => done(instance, data.module));
          return {};
        },
        printErr: (text) => errors.push(text),
      });
      const tuneVoices = Array.from({ length: makers._lanterns_tune_parts() }, (_, part) => makers._lanterns_tune_part_voices(part));
      postMessage({ tuneVoices, pictureRows: makers._lanterns_picture_rows() });
    } catch (error) {
      postMessage({ error: error.message });
    }
    return;
  }
  try {
    const bytes = run(data.job);
    postMessage({ id: data.id, bytes }, [bytes.buffer]);
  } catch (error) {
    postMessage({ id: data.id, error: error.message });
  }
};
