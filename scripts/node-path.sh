# Sourced by the scripts that run Node.js or npm: puts the Node.js that scripts/install-deps.sh
# installed into .node/ (when the machine's was too old) first on the PATH. Expects $here.
if [ -x "$here/.node/bin/node" ]; then
  PATH="$here/.node/bin:$PATH"
  export PATH
fi
