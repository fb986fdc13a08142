// The application's top-level view.
export function App() {
  return (
    <main>
      <h1>Tavlen</h1>
    </main>
  );
}
