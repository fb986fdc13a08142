// A host that ends before answering anything.
process.exit(3);
