--------------------------------------------------------------------------------
-- zri_link_arbiter: gives the link to one source at a time, round robin
-- among those that ask, and keeps it with that source until its stream's
-- last word has been taken.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;

entity zri_link_arbiter is
   generic (
      g_SOURCES : natural := 2
   );
   port (
      clk        : in  std_logic;
      rst        : in  std_logic;
      -- Per source, its id on the link and its stream
      ids        : in  t_integer_array(0 to g_SOURCES - 1);
      requests   : in  std_logic_vector(g_SOURCES - 1 downto 0);
      grants     : out std_logic_vector(g_SOURCES - 1 downto 0);
      words      : in  t_word_array(0 to g_SOURCES - 1);
      valids     : in  std_logic_vector(g_SOURCES - 1 downto 0);
      lasts      : in  std_logic_vector(g_SOURCES - 1 downto 0);
      readys     : out std_logic_vector(g_SOURCES - 1 downto 0);
      -- The selected stream
      link_id    : out std_logic_vector(3 downto 0);
      link_word  : out t_word;
      link_valid : out std_logic;
      link_last  : out std_logic;
      link_ready : in  std_logic
   );
end entity zri_link_arbiter;

architecture rtl of zri_link_arbiter is
   signal owner  : natural range 0 to g_SOURCES - 1 := 0;
   signal busy   : std_logic := '0';
   signal grant  : std_logic_vector(g_SOURCES - 1 downto 0) := (others => '0');
begin

   p_arbiter : process (clk)
      variable candidate : natural range 0 to g_SOURCES - 1;
   begin
      if rising_edge(clk) then
         grant <= (others => '0');
         if rst = '1' then
            busy <= '0';
         elsif busy = '0' then
            -- The first asking source after the last owner.
            for step in 1 to g_SOURCES loop
               candidate := (owner + step) mod g_SOURCES;
               if requests(candidate) = '1' then
                  owner            <= candidate;
                  grant(candidate) <= '1';
                  busy             <= '1';
                  exit;
               end if;
            end loop;
         elsif valids(owner) = '1' and lasts(owner) = '1' and link_ready = '1' then
            busy <= '0';
         end if;
      end if;
   end process;

   grants     <= grant;
   link_id    <= std_logic_vector(to_unsigned(ids(owner), 4));
   link_word  <= words(owner);
   link_valid <= valids(owner) and busy;
   link_last  <= lasts(owner);

   g_ready : for i in 0 to g_SOURCES - 1 generate
      readys(i) <= link_ready when busy = '1' and owner = i else '0';
   end generate;

end architecture rtl;
