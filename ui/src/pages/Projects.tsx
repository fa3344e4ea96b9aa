import { Placeholder } from "../frame/Placeholder";

export default function Projects() {
  return <Placeholder title="招标项目" />;
}
