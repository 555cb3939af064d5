// A worker of the page's makers (lanterns-makers.js, makers.js): first
// { module }, the compiled lanterns-makers.wasm, answered with the sizes of
// the work ({ tuneParts, pictureRows }); then jobs { id, job }, each answered
// with { id, bytes } or { id, error }.
/* global createLanternsMakers */
importScripts('lanterns-makers.js');

let makers = null;
const errors = [];

function run(job) {
  let address = 0;
  if (job.kind === 'tune') address = makers._lanterns_make_tune_part(job.part);
  else if (job.kind === 'rows') address = makers._lanterns_make_picture_rows(job.first, job.count);
  else if (job.kind === 'script') address = makers._lanterns_make_script();
  else if (job.kind === 'picture') {
    const input = makers._malloc(job.rows.length);
    makers.HEAPU8.set(job.rows, input);
    address = makers._lanterns_make_picture(input, job.rows.length);
    makers._free(input);
  }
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
      postMessage({ tuneParts: makers._lanterns_tune_parts(), pictureRows: makers._lanterns_picture_rows() });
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
