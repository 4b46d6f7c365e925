--------------------------------------------------------------------------------
-- zri_pipe_std: g_STAGES registers in a row (none: a wire).
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

entity zri_pipe_std is
   generic (
      g_STAGES : natural := 1;
      g_BITS   : natural := 1
   );
   port (
      clk   : in  std_logic;
      d     : in  std_logic_vector(g_BITS - 1 downto 0);
      q     : out std_logic_vector(g_BITS - 1 downto 0)
   );
end entity zri_pipe_std;

architecture rtl of zri_pipe_std is
   type t_stages is array (0 to g_STAGES) of std_logic_vector(g_BITS - 1 downto 0);
   signal stages : t_stages;
begin

   stages(0) <= d;

   g_stage : for i in 1 to g_STAGES generate
      p_stage : process (clk)
      begin
         if rising_edge(clk) then
            stages(i) <= stages(i - 1);
         end if;
      end process;
   end generate;

   q <= stages(g_STAGES);

end architecture rtl;
