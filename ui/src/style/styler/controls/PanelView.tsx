// A whole panel of the styler drawn from its description: its title, what it shapes, and its
// groups of settings.
import type { ProjectStyleConfig } from '../../styleConfig';
import type { PanelSpec } from './fieldSpec';
import { FieldRow } from './FieldRow';
import './controls.css';

export function PanelView({ panel, config }: { panel: PanelSpec; config: ProjectStyleConfig }) {
  return (
    <section className="styler-panel" aria-labelledby={`styler-panel-${panel.id}`} data-panel={panel.id}>
      <header className="styler-panel-head">
        <h2 id={`styler-panel-${panel.id}`}>{panel.title}</h2>
        <p>{panel.summary}</p>
      </header>
      {panel.groups.map((group, index) => {
        if (group.when && !group.when(config)) return null;
        const card = (
          <div className="styler-group-card">
            {group.fields.map((field) => (
              <FieldRow key={`${field.key}:${field.label}`} field={field} config={config} />
            ))}
          </div>
        );
        if (group.folded) {
          return (
            <details className="styler-group styler-group-folded" key={group.title ?? index} aria-label={group.title}>
              <summary className="styler-group-title">{group.title}</summary>
              {card}
            </details>
          );
        }
        return (
          <section className="styler-group" key={group.title ?? index} aria-label={group.title}>
            {group.title && <h3 className="styler-group-title">{group.title}</h3>}
            {card}
          </section>
        );
      })}
    </section>
  );
}
