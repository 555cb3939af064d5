# The environment Debian's emscripten needs with the node on these machines:
# its own node modules (acorn) in Debian's shared folder, and node's built-in
# fetch off, which the generated code would otherwise take for a browser's.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_OPTIONS=--no-experimental-fetch
